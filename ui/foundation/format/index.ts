export { STATUS_COLOR_CLASSES, statusColorClass } from "./statusColorClass";
export { withoutByteOrderMark } from "./byteOrderMark";
