// Word processor operations, by name.
import { writerToMarkdown, writerToText } from './export.js';
import { countWords, normalizeRuns } from './runs.js';

export const operations = {
  normalizeRuns,
  countWords,
  writerToMarkdown,
  writerToText,
};
