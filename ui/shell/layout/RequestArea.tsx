import { Panel } from "react-resizable-panels";
import { PanelHandle, PersistedPanelGroup } from "../../foundation/kit";
import { useAppSelector } from "../../foundation/store";
import { RequestEditor } from "../../requests/editor";
import { ResponsePanel } from "../../requests/response";

export function RequestArea({ tabId }: { tabId: string }) {
  const responseVisible = useAppSelector((state) => state.ui.responsePanelVisible);
  const layout = useAppSelector((state) => state.settings.workspaceLayout);
  const editor = <RequestEditor tabId={tabId} />;
  if (!responseVisible) return <div className="h-full min-h-0" data-tab-view={tabId}>{editor}</div>;
  const horizontal = layout === "horizontal";
  const groupId = horizontal ? "korvane-workspace-horizontal" : "korvane-workspace-vertical";
  const minimum = horizontal ? 25 : 20;
  return (
    // Keyed by the group, so a layout change builds the group anew with its own remembered split.
    <PersistedPanelGroup key={groupId} id={groupId} orientation={horizontal ? "horizontal" : "vertical"} panelIds={["request", "response"]}>
      <Panel id="request" defaultSize="50" minSize={minimum}>
        {editor}
      </Panel>
      <PanelHandle orientation={horizontal ? "horizontal" : "vertical"} />
      <Panel id="response" defaultSize="50" minSize={minimum}>
        <ResponsePanel tabId={tabId} />
      </Panel>
    </PersistedPanelGroup>
  );
}
