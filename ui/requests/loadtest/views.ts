// The load-test dialog, loaded when it is first opened. Kept apart from the
// index so that the boot script, which takes only the slice from there, does
// not carry the dialog's views.
export { ApiTestDialog } from "./ApiTestDialog";
