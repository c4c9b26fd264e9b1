// The load-test engine for the load-test benchmarks, without the dialog's views.
export { runLoadTest } from "../ui/requests/loadtest/engine";
export { applyLoadTestPreset, defaultLoadTestConfig } from "../ui/requests/loadtest/config";
export { executeRequest } from "../ui/foundation/host";
