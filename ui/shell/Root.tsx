import { Provider } from "react-redux";
import { appStore } from "../foundation/store";
import { App } from "./App";

export function Root() {
  return (
    <Provider store={appStore}>
      <App />
    </Provider>
  );
}
