// The exchange formats' part of the page: the import planner the collections
// store calls. The shell imports this once, before the store is used.
import { registerImportPlanner } from "../../foundation/collections";
import { planCollectionImport } from "./planner";

registerImportPlanner(planCollectionImport);
