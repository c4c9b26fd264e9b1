import { act, createRef, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  Button,
  Checkbox,
  ContextMenu,
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuTrigger,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogOverlay,
  DialogPortal,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  InfoTip,
  Input,
  Label,
  ScrollArea,
  ScrollAreaScrollbar,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Switch,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
  Textarea,
  Tooltip,
  TooltipContent,
  TooltipProvider,
  TooltipTrigger,
} from ".";
import { click, getByRole, keyDown, leave, nextTick, press, pressAndRelease, queryAllByRole, render, stubResizeObserver } from "./testing";

beforeEach(stubResizeObserver);

describe("controls", () => {
  it.each([
    [Button, "Button"],
    [Input, "Input"],
    [Textarea, "Textarea"],
    [Checkbox, "Checkbox"],
    [Switch, "Switch"],
    [Label, "Label"],
    [Dialog, "Dialog"],
    [DialogPortal, "DialogPortal"],
    [DialogOverlay, "DialogOverlay"],
    [DialogContent, "DialogContent"],
    [DialogTitle, "DialogTitle"],
    [DialogDescription, "DialogDescription"],
    [DropdownMenu, "DropdownMenu"],
    [DropdownMenuTrigger, "DropdownMenuTrigger"],
    [DropdownMenuContent, "DropdownMenuContent"],
    [DropdownMenuItem, "DropdownMenuItem"],
    [DropdownMenuSeparator, "DropdownMenuSeparator"],
    [ContextMenu, "ContextMenu"],
    [ContextMenuTrigger, "ContextMenuTrigger"],
    [ContextMenuContent, "ContextMenuContent"],
    [ContextMenuItem, "ContextMenuItem"],
    [ContextMenuSeparator, "ContextMenuSeparator"],
    [Select, "Select"],
    [SelectValue, "SelectValue"],
    [SelectTrigger, "SelectTrigger"],
    [SelectContent, "SelectContent"],
    [SelectItem, "SelectItem"],
    [ScrollArea, "ScrollArea"],
    [ScrollAreaScrollbar, "ScrollAreaScrollbar"],
    [TooltipProvider, "TooltipProvider"],
    [Tooltip, "Tooltip"],
    [TooltipTrigger, "TooltipTrigger"],
    [TooltipContent, "TooltipContent"],
    [Tabs, "Tabs"],
    [TabsList, "TabsList"],
    [TabsTrigger, "TabsTrigger"],
    [TabsContent, "TabsContent"],
  ] as const)("carries its display name %#: %s", (control, name) => {
    expect((control as { displayName?: string }).displayName).toBe(name);
  });

  it("lets a caller's height override the size's height and keeps the size's other classes", () => {
    const { container } = render(
      <Button size="sm" className="h-7">
        Send
      </Button>,
    );
    const classes = container.querySelector("button")!.classList;
    expect(classes).toContain("h-7");
    expect(classes).not.toContain("h-8");
    expect(classes).toContain("px-3");
    expect(classes).toContain("text-xs");
  });

  it("hands the caller the element underneath and passes unknown inputs on", () => {
    const button = createRef<HTMLButtonElement>();
    const input = createRef<HTMLInputElement>();
    const area = createRef<HTMLDivElement>();
    render(
      <>
        <Button ref={button} aria-label="Run" title="Run it" type="submit" />
        <Input ref={input} id="name" type="password" />
        <ScrollArea ref={area} />
      </>,
    );
    expect(button.current).toBeInstanceOf(HTMLButtonElement);
    expect(button.current!.getAttribute("aria-label")).toBe("Run");
    expect(button.current!.type).toBe("submit");
    expect(input.current!.type).toBe("password");
    expect(area.current).toBeInstanceOf(HTMLDivElement);
  });

  it("keeps a disabled Button from reacting to a click", () => {
    const onClick = vi.fn();
    const { container } = render(
      <Button disabled onClick={onClick}>
        Delete
      </Button>,
    );
    click(container.querySelector("button")!);
    expect(onClick).not.toHaveBeenCalled();
  });

  it.each([
    ["Checkbox", Checkbox],
    ["Switch", Switch],
  ] as const)("reports the opposite state from a press on a %s and on its Label, unless it is disabled", (_, Control) => {
    const onCheckedChange = vi.fn();
    const view = (disabled: boolean) => (
      <div>
        <Control id="box" checked={false} onCheckedChange={onCheckedChange} disabled={disabled} />
        <Label htmlFor="box">Remember</Label>
      </div>
    );
    const { container, rerender } = render(view(false));
    click(container.querySelector("#box")!);
    expect(onCheckedChange).toHaveBeenLastCalledWith(true);
    click(container.querySelector("label")!);
    expect(onCheckedChange).toHaveBeenCalledTimes(2);

    rerender(view(true));
    click(container.querySelector("label")!);
    click(container.querySelector("#box")!);
    expect(onCheckedChange).toHaveBeenCalledTimes(2);
  });
});

describe("Dialog", () => {
  function ControlledDialog(props: { onOpenChange?: (open: boolean) => void; veto?: boolean; autoFocusName?: boolean }) {
    const [open, setOpen] = useState(false);
    const change = (next: boolean) => {
      props.onOpenChange?.(next);
      setOpen(next);
    };
    const veto = props.veto ? (event: Event) => event.preventDefault() : undefined;
    return (
      <>
        <button onClick={() => change(true)}>Open</button>
        <Dialog open={open} onOpenChange={change}>
          <DialogContent onEscapeKeyDown={veto} onPointerDownOutside={veto}>
            <DialogTitle>Rename</DialogTitle>
            <DialogDescription>Give it a name.</DialogDescription>
            <button>First</button>
            <input aria-label="Name" autoFocus={props.autoFocusName} />
          </DialogContent>
        </Dialog>
      </>
    );
  }

  function openDialog() {
    const opener = getByRole("button", "Open");
    opener.focus();
    click(opener);
    return opener;
  }

  const dialogShown = () => queryAllByRole("dialog").length > 0;
  const overlay = () => document.querySelector<HTMLElement>(".bg-black\\/80")!;

  it("closes on Escape and on a press outside the panel", async () => {
    const onOpenChange = vi.fn();
    render(<ControlledDialog onOpenChange={onOpenChange} />);

    openDialog();
    expect(dialogShown()).toBe(true);
    keyDown(document.activeElement!, "Escape");
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(dialogShown()).toBe(false);

    openDialog();
    await nextTick();
    await pressAndRelease(overlay());
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(dialogShown()).toBe(false);
  });

  it("stays open on Escape and outside presses when the view vetoes them, but still closes by its Close button", async () => {
    const onOpenChange = vi.fn();
    render(<ControlledDialog onOpenChange={onOpenChange} veto />);
    openDialog();
    await nextTick();

    keyDown(document.activeElement!, "Escape");
    await pressAndRelease(overlay());
    expect(dialogShown()).toBe(true);
    expect(onOpenChange).toHaveBeenCalledTimes(1);

    click(getByRole("button", "Close", getByRole("dialog")));
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(dialogShown()).toBe(false);
  });

  it.each([
    ["the first control", false, "First"],
    ["a field that takes the focus by itself", true, "Name"],
  ])("moves the focus to %s on opening and back to where it was on closing", async (_, autoFocusName, focused) => {
    render(<ControlledDialog autoFocusName={autoFocusName} />);
    const opener = openDialog();
    await nextTick();
    expect(document.activeElement).toBe(getByRole(focused === "Name" ? "textbox" : "button", focused, getByRole("dialog")));

    keyDown(document.activeElement!, "Escape");
    await nextTick();
    expect(document.activeElement).toBe(opener);
  });
});

describe("menus and select lists", () => {
  it("does not choose a disabled DropdownMenuItem, and closes the menu on choosing an enabled one", () => {
    const onOpenChange = vi.fn();
    const onRename = vi.fn();
    const onDelete = vi.fn();
    render(
      <DropdownMenu open onOpenChange={onOpenChange}>
        <DropdownMenuTrigger asChild>
          <Button>More</Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent>
          <DropdownMenuItem disabled onSelect={onDelete}>
            Delete
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={onRename}>Rename</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>,
    );
    click(getByRole("menuitem", "Delete"));
    expect(onDelete).not.toHaveBeenCalled();
    click(getByRole("menuitem", "Rename"));
    expect(onRename).toHaveBeenCalledTimes(1);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("reports the chosen SelectItem's value and never the value of a disabled one", () => {
    const onValueChange = vi.fn();
    render(
      <Select open value="get" onValueChange={onValueChange}>
        <SelectTrigger>
          <SelectValue placeholder="Method" />
        </SelectTrigger>
        <SelectContent>
          <SelectItem value="get">GET</SelectItem>
          <SelectItem value="trace" disabled>
            TRACE
          </SelectItem>
          <SelectItem value="post">POST</SelectItem>
        </SelectContent>
      </Select>,
    );
    for (const name of ["TRACE", "POST"]) {
      const item = getByRole("option", name);
      press(item, "pointerdown");
      press(item, "pointerup");
      click(item);
    }
    expect(onValueChange.mock.calls).toEqual([["post"]]);
  });
});

describe("Tooltip", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const tooltipShown = (text: string) => queryAllByRole("tooltip").some((element) => element.textContent === text);
  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("opens after 700 ms of hovering and, within 300 ms of closing, the next opens at once", () => {
    const { container } = render(
      <TooltipProvider>
        {["Send", "Save"].map((name) => (
          <Tooltip key={name}>
            <TooltipTrigger data-name={name}>{name}</TooltipTrigger>
            <TooltipContent>{`${name} help`}</TooltipContent>
          </Tooltip>
        ))}
      </TooltipProvider>,
    );
    // Far from every element, which all sit at 0,0 in jsdom.
    const far = { clientX: 500, clientY: 500 };
    const send = container.querySelector('[data-name="Send"]')!;
    const save = container.querySelector('[data-name="Save"]')!;

    press(send, "pointermove");
    advance(699);
    expect(tooltipShown("Send help")).toBe(false);
    advance(1);
    expect(tooltipShown("Send help")).toBe(true);

    leave(send);
    press(document.body, "pointermove", far);
    advance(100);
    press(save, "pointermove");
    expect(tooltipShown("Save help")).toBe(true);

    leave(save);
    press(document.body, "pointermove", far);
    advance(301);
    press(send, "pointermove");
    expect(tooltipShown("Send help")).toBe(false);
    advance(700);
    expect(tooltipShown("Send help")).toBe(true);
  });

  it("shows an InfoTip's tooltip on a click without triggering the row around it", () => {
    const onRowClick = vi.fn();
    const onRowPointerDown = vi.fn();
    render(
      <TooltipProvider>
        <div role="row" onClick={onRowClick} onPointerDown={onRowPointerDown}>
          Timeout
          <InfoTip label="About timeouts">Applies to every request.</InfoTip>
        </div>
      </TooltipProvider>,
    );
    const help = getByRole("button", "About timeouts");
    press(help, "pointerdown");
    click(help);
    expect(onRowClick).not.toHaveBeenCalled();
    expect(onRowPointerDown).not.toHaveBeenCalled();
    expect(tooltipShown("Applies to every request.")).toBe(true);
  });
});

describe("Tabs and ScrollArea", () => {
  it("removes the previous tab's content when another tab is chosen and builds it anew on return", () => {
    const onValueChange = vi.fn();
    function Editor() {
      return (
        <TabsContent value="body">
          <input aria-label="Body" />
        </TabsContent>
      );
    }
    const { container } = render(
      <Tabs defaultValue="body" onValueChange={onValueChange}>
        <TabsList>
          <TabsTrigger value="body">Body</TabsTrigger>
          <TabsTrigger value="headers">Headers</TabsTrigger>
        </TabsList>
        <Editor />
        <TabsContent value="headers">Header rows</TabsContent>
      </Tabs>,
    );
    const first = container.querySelector("input")!;
    // The primitive activates a tab on a primary-button mouse press.
    const mouseDown = (name: string) => {
      const tab = getByRole("tab", name);
      tab.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
    };
    act(() => mouseDown("Headers"));
    expect(onValueChange).toHaveBeenLastCalledWith("headers");
    expect(container.querySelector("input")).toBeNull();
    expect(container.textContent).toContain("Header rows");

    act(() => mouseDown("Body"));
    const second = container.querySelector("input");
    expect(second).not.toBeNull();
    expect(second).not.toBe(first);
  });

  it.each([
    ["without a horizontal scrollbar added", false, ["vertical"]],
    ["with a horizontal scrollbar added", true, ["vertical", "horizontal"]],
  ])("shows only the scrollbars asked for %s", (_, horizontal, orientations) => {
    const { container } = render(
      <ScrollArea type="always" className="h-10">
        <div>content</div>
        {horizontal ? <ScrollAreaScrollbar orientation="horizontal" /> : null}
      </ScrollArea>,
    );
    const bars = Array.from(container.querySelectorAll("[data-orientation]")).map((bar) => bar.getAttribute("data-orientation"));
    expect(bars.sort()).toEqual([...orientations].sort());
  });
});
