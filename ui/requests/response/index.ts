// The response view: status line, body views, headers, timing and test results of a tab's last response.
export { ResponsePanel, type ResponseViewName } from "./ResponsePanel";
export { ResponseBodyView, downloadText } from "./ResponseBodyView";
export { ResponseFormatPicker } from "./ResponseFormatPicker";
export { HtmlPreviewFrame, HTML_PREVIEW_SANDBOX } from "./HtmlPreviewFrame";
export { JsonTreeView } from "./JsonTreeView";
export { GraphqlResponseView } from "./GraphqlResponseView";
export { SegmentButton, ToolbarIconButton } from "./ToolbarButtons";
export { useResponseViewState, type JsonViewMode, type ResponseViewState } from "./useResponseViewState";
export * from "./responseFormat";
