import { DndContext, DragOverlay, PointerSensor, closestCenter, useDraggable, useDroppable, useSensor, useSensors, type DragEndEvent, type DragStartEvent } from "@dnd-kit/core";
import { ChevronDown, ChevronUp, GripVertical } from "lucide-react";
import { useState } from "react";
import { Checkbox, cn } from "../../foundation/kit";
import { methodClassName } from "../../foundation/model";
import type { RunnerQueueItem } from "../runnerTypes";

// A drag starts only past this distance, so clicks on a row's buttons and box still land.
const DRAG_DISTANCE_PX = 6;

export interface RunnerQueueListProps {
  queue: readonly RunnerQueueItem[];
  selectedIds: readonly string[];
  onMove(requestId: string, offset: -1 | 1): void;
  onToggle(requestId: string): void;
  onDrop(draggedId: string, targetId: string): void;
}

function RowContent({ item, index, count, selected, onMove, onToggle, handle }: {
  item: RunnerQueueItem;
  index: number;
  count: number;
  selected: boolean;
  onMove?: RunnerQueueListProps["onMove"];
  onToggle?: RunnerQueueListProps["onToggle"];
  handle?: Record<string, unknown>;
}) {
  return (
    <>
      <button type="button" aria-label="Drag to reorder" className="cursor-grab text-muted-foreground" {...handle}>
        <GripVertical className="size-4" />
      </button>
      <div className="flex flex-col">
        <button type="button" aria-label="Move up" disabled={index === 0} onClick={() => onMove?.(item.requestId, -1)} className="disabled:opacity-30">
          <ChevronUp className="size-3" />
        </button>
        <button type="button" aria-label="Move down" disabled={index === count - 1} onClick={() => onMove?.(item.requestId, 1)} className="disabled:opacity-30">
          <ChevronDown className="size-3" />
        </button>
      </div>
      <Checkbox checked={selected} aria-label={`Run ${item.name}`} onCheckedChange={() => onToggle?.(item.requestId)} />
      <span className={cn("w-14 shrink-0 text-xs font-semibold", methodClassName(item.method))}>{item.method.toUpperCase()}</span>
      <span className="min-w-0 flex-1 truncate text-sm" data-queue-name="">
        {item.name}
      </span>
      <span className="max-w-[30%] shrink-0 truncate text-xs text-muted-foreground">{item.folderPath || "root"}</span>
    </>
  );
}

function QueueRow(props: { item: RunnerQueueItem; index: number; count: number; selected: boolean; onMove: RunnerQueueListProps["onMove"]; onToggle: RunnerQueueListProps["onToggle"] }) {
  const { item, selected } = props;
  const drag = useDraggable({ id: `runner-drag:${item.requestId}`, data: { requestId: item.requestId } });
  const drop = useDroppable({ id: `runner-drop:${item.requestId}`, data: { requestId: item.requestId } });
  return (
    <li
      ref={(element) => {
        drag.setNodeRef(element);
        drop.setNodeRef(element);
      }}
      data-queue-row={item.requestId}
      className={cn(
        "flex items-center gap-2 border-b border-border px-2 py-1",
        selected ? "bg-accent/40" : "opacity-60",
        drop.isOver && !drag.isDragging && "bg-primary/15",
        drag.isDragging && "invisible",
      )}
    >
      <RowContent {...props} handle={{ ...drag.attributes, ...drag.listeners }} />
    </li>
  );
}

/** The queue as rows that can be ticked, moved by one place and dragged onto another row's place. */
export function RunnerQueueList({ queue, selectedIds, onMove, onToggle, onDrop }: RunnerQueueListProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: DRAG_DISTANCE_PX } }));
  const [dragged, setDragged] = useState<string | null>(null);
  const selected = new Set(selectedIds);
  const draggedIndex = dragged === null ? -1 : queue.findIndex((item) => item.requestId === dragged);

  const onDragStart = (event: DragStartEvent) => setDragged((event.active.data.current?.requestId as string | undefined) ?? null);
  const onDragEnd = (event: DragEndEvent) => {
    setDragged(null);
    const from = event.active.data.current?.requestId as string | undefined;
    const to = event.over?.data.current?.requestId as string | undefined;
    if (from && to) onDrop(from, to);
  };

  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragStart={onDragStart} onDragEnd={onDragEnd} onDragCancel={() => setDragged(null)}>
      <ul className="min-h-0 flex-1 overflow-auto" data-runner-queue="">
        {queue.map((item, index) => (
          <QueueRow key={item.requestId} item={item} index={index} count={queue.length} selected={selected.has(item.requestId)} onMove={onMove} onToggle={onToggle} />
        ))}
      </ul>
      <DragOverlay dropAnimation={null}>
        {draggedIndex >= 0 && (
          <div className="flex items-center gap-2 rounded border border-border bg-background px-2 py-1 opacity-80 shadow-lg">
            <RowContent item={queue[draggedIndex]} index={draggedIndex} count={queue.length} selected={selected.has(queue[draggedIndex].requestId)} />
          </div>
        )}
      </DragOverlay>
    </DndContext>
  );
}
