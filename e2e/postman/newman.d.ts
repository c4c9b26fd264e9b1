// newman ships no type declarations.
declare module "newman";
