import { Provider } from "react-redux";
// Before the store is used: the requests area's slices and workspace loads, the runner's, git's and the scanner's slices, the exchange formats and the project layer.
import "../requests/register";
import "../runner/register";
import "../projects/exchange/register";
import "../projects/git/register";
import "../projects/sync/register";
import "../scanner/register";
import { appStore } from "../foundation/appStore";
import { App } from "./App";

export function Root() {
  return (
    <Provider store={appStore}>
      <App />
    </Provider>
  );
}
