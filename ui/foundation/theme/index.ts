export { useThemeClass } from "./useThemeClass";
