import { BrandLogo } from "../../foundation/brand";

export function WelcomeView() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 bg-background text-center">
      <BrandLogo size="lg" />
      <h1 className="text-2xl font-semibold">Korvane</h1>
      <p className="text-sm text-muted-foreground">Modern API client for developers</p>
      <p className="text-xs text-muted-foreground">Open or create a request to get started</p>
    </div>
  );
}
