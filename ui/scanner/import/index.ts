// Scan results turned into a collection of ready-to-send requests.
export { endpointToDraft, joinBaseUrl } from "./endpointToDraft";
export { endpointsToGraph, GENERAL_FOLDER, type EndpointGraphOptions, type ScanGraph, type ScanGraphRequest } from "./endpointsToGraph";
export { importScanResult, type ImportScanOptions } from "./importScanResult";
