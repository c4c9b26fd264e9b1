import { newQuickJSWASMModuleFromVariant, type QuickJSWASMModule } from "quickjs-emscripten-core";
import variant from "@jitl/quickjs-singlefile-browser-release-sync";

let loading: Promise<QuickJSWASMModule> | null = null;

/** The QuickJS engine, compiled once per worker; every realm is made from it. */
export function loadEngine(): Promise<QuickJSWASMModule> {
  loading ??= newQuickJSWASMModuleFromVariant(variant);
  return loading;
}
