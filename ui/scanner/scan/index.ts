export { scanProject, registerDefaultLanguages, NO_LANGUAGE_MESSAGE, NO_ROUTES_MESSAGE } from "./scanProject";
