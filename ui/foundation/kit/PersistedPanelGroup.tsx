import type { ReactNode } from "react";
import { Group, Separator } from "react-resizable-panels";
import { useRememberedLayout } from "./panelLayout";

export function PanelHandle({ orientation }: { orientation: "horizontal" | "vertical" }) {
  // A horizontal group lays panels side by side, so its handle is a thin column.
  return <Separator className={orientation === "horizontal" ? "w-px bg-border hover:bg-primary/50" : "h-px bg-border hover:bg-primary/50"} />;
}

interface PersistedPanelGroupProps {
  id: string;
  orientation: "horizontal" | "vertical";
  panelIds: [string, string];
  children: ReactNode;
}

/** A resizable group whose sizes are kept in local storage, one entry per group and pane-id list. */
export function PersistedPanelGroup({ id, orientation, panelIds, children }: PersistedPanelGroupProps) {
  const { defaultLayout, onLayoutChanged } = useRememberedLayout(id, panelIds);
  return (
    <Group id={id} orientation={orientation} defaultLayout={defaultLayout} onLayoutChanged={onLayoutChanged} className="h-full min-h-0 w-full min-w-0">
      {children}
    </Group>
  );
}
