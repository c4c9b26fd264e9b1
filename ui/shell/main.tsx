import "../assets/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Root } from "./Root";
import { startBootEarly } from "./bootSteps";
import { showMainWindow } from "./showMainWindow";

void showMainWindow();
startBootEarly();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
