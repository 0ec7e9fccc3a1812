// Serial date numbers: whole days since 1899-12-30 (day 0) on the proleptic Gregorian calendar,
// with the time of day as the fraction. No 1900 leap-year quirk: 1900-01-01 is 2.

// Days from 1970-01-01 to the given civil date (any year, month 1-12).
function daysFromCivil(y, m, d) {
  y -= m <= 2 ? 1 : 0;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

const EPOCH = daysFromCivil(1899, 12, 30);

export function isValidDate(y, m, d) {
  if (!Number.isInteger(y) || !Number.isInteger(m) || !Number.isInteger(d)) return false;
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= daysInMonth(y, m);
}

export function daysInMonth(y, m) {
  if (m === 2) return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(m) ? 30 : 31;
}

export function serialFromDate(y, m, d) {
  return daysFromCivil(y, m, d) - EPOCH;
}

// { y, m, d } of the day a serial falls on (its time of day is ignored).
export function dateFromSerial(serial) {
  const z = Math.floor(serial) + EPOCH + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp + (mp < 10 ? 3 : -9);
  return { y: era * 400 + yoe + (m <= 2 ? 1 : 0), m, d };
}

// Day of the week of a serial: 0 Sunday … 6 Saturday (day 0, 1899-12-30, was a Saturday).
export function weekday(serial) {
  return (((Math.floor(serial) + 6) % 7) + 7) % 7;
}

// The serial's parts, with the time rounded to the nearest second (so 14:29:59.9999 is 14:30:00,
// and a time that rounds up to midnight moves to the next day).
export function partsFromSerial(serial) {
  let day = Math.floor(serial);
  let secs = Math.round((serial - day) * 86400);
  if (secs >= 86400) {
    day += 1;
    secs -= 86400;
  }
  const { y, m, d } = dateFromSerial(day);
  return { y, m, d, hh: Math.floor(secs / 3600), mm: Math.floor(secs / 60) % 60, ss: secs % 60 };
}

// The serial `months` calendar months after a serial, the day clamped to the month's length
// (Jan 31 + 1 month is Feb 28 or 29); the time of day is kept.
export function addMonths(serial, months) {
  const { y, m, d } = dateFromSerial(serial);
  const total = y * 12 + (m - 1) + months;
  const ny = Math.floor(total / 12);
  const nm = total - ny * 12 + 1;
  return serialFromDate(ny, nm, Math.min(d, daysInMonth(ny, nm))) + (serial - Math.floor(serial));
}
