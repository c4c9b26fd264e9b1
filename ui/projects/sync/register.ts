// The project layer the store reads, writes and watches project folders
// through. The shell imports this once, before the store is used.
import { registerProjectLayer } from "../../foundation/projectSync";
import { createHostProjectLayer } from "./layer";

registerProjectLayer(createHostProjectLayer());
