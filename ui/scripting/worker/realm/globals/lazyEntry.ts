// The globals as a script of their own, compiled inside a realm only when a
// script first reaches one of them: most scripts never do, and compiling
// them is most of what making a realm costs.
export { installGlobals } from "./index";
