// Presentation operations, by name.
import { contrastRatio, themeColors } from './colors.js';
import { copySlide, fitBox, layoutSlide } from './slides.js';

export const operations = {
  fitBox,
  layoutSlide,
  copySlide,
  themeColors,
  contrastRatio,
};
