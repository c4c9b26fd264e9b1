// The exchange formats' part of the page: the import planner the collections
// store calls. The shell imports this once, before the store is used.
import { registerImportPlanner } from "../../foundation/collections";

// The formats' code loads with the first import it plans, not with the boot script.
registerImportPlanner((request) => import("./planner").then((module) => module.planCollectionImport(request)));
