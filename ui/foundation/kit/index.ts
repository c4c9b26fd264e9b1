// Aliases of primitives are named wrappers: the primitives' published build
// carries no display names.
export { cn, type ClassValue } from "./cn";
export { Button, buttonVariants, type ButtonProps } from "./Button";
export { Badge, badgeVariants, type BadgeProps } from "./Badge";
export { Input } from "./Input";
export { Textarea } from "./Textarea";
export { Checkbox } from "./Checkbox";
export { Switch } from "./Switch";
export { Label } from "./Label";
export {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogOverlay,
  DialogPortal,
  DialogTitle,
} from "./Dialog";
export {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  type DropdownMenuItemProps,
} from "./DropdownMenu";
export { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuSeparator, ContextMenuTrigger } from "./ContextMenu";
export { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./Select";
export { ScrollArea, ScrollAreaScrollbar } from "./ScrollArea";
export { TOOLTIP_DELAY_MS, TOOLTIP_SKIP_DELAY_MS, Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "./Tooltip";
export { InfoTip, type InfoTipProps } from "./InfoTip";
export { Tabs, TabsContent, TabsList, TabsTrigger } from "./Tabs";
export { PanelHandle, PersistedPanelGroup } from "./PersistedPanelGroup";
export { panelLayoutKey, readPanelLayout, useRememberedLayout, writePanelLayout } from "./panelLayout";
export { VirtualList, type VirtualListProps } from "./VirtualList";
