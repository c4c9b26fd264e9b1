export { STATUS_COLOR_CLASSES, statusColorClass } from "./statusColorClass";
