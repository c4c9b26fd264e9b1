// The look shared by the drop-down and the context menu.
export const menuContentClasses =
  "z-50 overflow-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-md transition-opacity starting:opacity-0";
export const menuItemClasses =
  "relative flex cursor-default select-none items-center rounded-sm px-2 py-1.5 text-sm outline-none focus:bg-accent focus:text-accent-foreground data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[disabled]:pointer-events-none data-[disabled]:opacity-50";
export const menuSeparatorClasses = "-mx-1 my-1 h-px bg-border";
