// What the script console shows: the levels' symbols and colours and the masking of secret-looking values.
export { LOG_LEVEL_COLORS, LOG_LEVEL_SYMBOLS, maskSensitiveValue, shownVariableValue } from "./consoleFormat";
