// The runner tab's view, loaded when a runner tab is first shown. Kept apart
// from the index so that the first screen, which takes the open and close
// actions from there, does not carry the runner's views and engine.
export { RunnerView } from "./views/RunnerView";
