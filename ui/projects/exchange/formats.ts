import { nativeExporter, nativeImporter } from "./nativeFormat";
import { postmanExporter } from "./postmanExport";
import { postmanImporter } from "./postmanImport";
import { ImportExportRegistry } from "./registry";

/** The page's one registry; its order is detection order and the export dialog's order. */
export const formatRegistry = new ImportExportRegistry();
formatRegistry.registerImporter(nativeImporter);
formatRegistry.registerImporter(postmanImporter);
formatRegistry.registerExporter(nativeExporter);
formatRegistry.registerExporter(postmanExporter);
