import { Provider } from "react-redux";
// Before the store is used: the request subsystem's slices and workspace loads.
import "../requests/register";
import { appStore } from "../foundation/store";
import { App } from "./App";

export function Root() {
  return (
    <Provider store={appStore}>
      <App />
    </Provider>
  );
}
