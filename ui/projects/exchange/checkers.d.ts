// The Postman readers tests check exports with; they ship no type declarations.
declare module "newman";
declare module "postman-collection";
