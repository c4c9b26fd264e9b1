import markUrl from "../../assets/brand/mark-32.png";
import { cn } from "../kit";
import { useDarkLook } from "./useDarkLook";

export type BrandLogoSize = "xs" | "sm" | "md" | "lg" | "xl" | "textlogo" | "circle";

interface LogoImage {
  src: string;
  /** Dark-lettering form for the light look, where one exists. */
  lightSrc?: string;
  /** Square box in CSS pixels the image is fitted into. */
  box: number;
}

// The small mark is imported so that the bundler carries it inline as a data URL.
export const BRAND_LOGO_SIZES: Record<BrandLogoSize, LogoImage> = {
  xs: { src: markUrl, box: 16 },
  sm: { src: markUrl, box: 20 },
  md: { src: "/assets/64x64-CPsEpjPD.png", box: 32 },
  lg: { src: "/assets/128x128-Br3Ws395.png", box: 64 },
  xl: { src: "/assets/128x128@2x-BROxd13n.png", box: 96 },
  textlogo: { src: "/assets/txtlogo-BBOSZWDg.png", lightSrc: "/assets/txtlogodark-D_0reRmj.png", box: 72 },
  circle: { src: "/assets/korvanesunoverlay-BOihJh9M.png", box: 24 },
};

export interface BrandLogoProps {
  size?: BrandLogoSize;
  className?: string;
  alt?: string;
}

export function BrandLogo({ size = "sm", className, alt = "Korvane" }: BrandLogoProps) {
  const dark = useDarkLook();
  const image = BRAND_LOGO_SIZES[size];
  const src = !dark && image.lightSrc ? image.lightSrc : image.src;
  return (
    <img
      src={src}
      alt={alt}
      draggable={false}
      // Both limits with auto sizes scale the image into the box keeping its proportions.
      style={{ maxWidth: image.box, maxHeight: image.box }}
      className={cn("h-auto w-auto select-none object-contain", className)}
    />
  );
}
