// A failure to read a file, with the text the person importing it sees.
export class XlsxError extends Error {}

export const NOT_XLSX = 'This file could not be read as an .xlsx spreadsheet';
export const TOO_LARGE_UNPACKED = 'This file unpacks to more than 200 MB, more than can be imported.';
export const ENCRYPTED = 'This file is protected with a password or is an older .xls file. Save it as an .xlsx file without a password and try again.';
export const NO_WORKBOOK = 'This file is a zip archive but not an .xlsx spreadsheet.';
export const TOO_MANY_CELLS = 'This file holds far more cells than can be imported.';
export const BINARY = 'This file is a binary workbook (.xlsb). Save it as an .xlsx file and try again.';
export const TOO_MANY_SHEETS = 'This file holds far more sheets than can be imported.';
