export { BRAND_LOGO_SIZES, BrandLogo, type BrandLogoProps, type BrandLogoSize } from "./BrandLogo";
export { EmptyState, modifierKeyLabel } from "./EmptyState";
export { SplashScreen, type SplashScreenProps } from "./SplashScreen";
export { useDarkLook } from "./useDarkLook";
