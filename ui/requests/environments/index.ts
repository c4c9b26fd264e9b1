// Environments: the table's rows, the `environments` slice and its operations.
// The active variables are resolved by ../variables (selectActiveVariables).
export * from "./environmentTypes";
export * from "./environmentNames";
export * from "./environmentRows";
export * from "./environmentThunks";
export * from "./environmentsSlice";
