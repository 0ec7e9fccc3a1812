// Engine operations of this module, by name.
export const operations = {};
