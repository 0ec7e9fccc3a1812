// Files of the demo chat, made here rather than shipped: pictures drawn pixel by pixel into PNG,
// one small photo as JPEG bytes, a one-page PDF and a text file.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An 8-bit RGB PNG; `colour(x, y)` gives [r, g, b].
export function png(width, height, colour) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y += 1) {
    const start = y * (1 + width * 3); // each row starts with filter type 0
    for (let x = 0; x < width; x += 1) rows.set(colour(x, y), start + 1 + x * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));

// A seating plan: desks in rows on a pale floor.
export function seatingPlan() {
  return png(360, 240, (x, y) => {
    const desk = x % 60 > 12 && x % 60 < 48 && y % 56 > 14 && y % 56 < 36;
    if (desk) return (Math.floor(x / 60) + Math.floor(y / 56)) % 3 === 0 ? [79, 140, 255] : [120, 124, 140];
    return mix([244, 240, 232], [226, 232, 240], y / 240);
  });
}

// A welcome board: colour bands with a white card in the middle.
export function welcomeBoard() {
  return png(360, 240, (x, y) => {
    if (x > 70 && x < 290 && y > 70 && y < 170) return y > 110 && y < 130 && x > 100 && x < 260 ? [60, 60, 72] : [255, 255, 255];
    return [[255, 149, 0], [52, 199, 89], [0, 122, 255], [175, 82, 222]][Math.floor((x + y) / 60) % 4];
  });
}

// A small photo (320 by 200): a sunset over hills.
export const SUNSET_JPEG = Buffer.from([
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAkGBwgHBgkIBwgKCgkLDRYPDQwMDRsUFRAWIB0iIiAdHx8kKDQsJCYxJx8fLT0tMTU3Ojo6',
  'Iys/RD84QzQ5Ojf/2wBDAQoKCg0MDRoPDxo3JR8lNzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3',
  'Nzf/wAARCADIAUADASIAAhEBAxEB/8QAGwABAQEBAQEBAQAAAAAAAAAAAAIDBgUEBwH/xAA3EAACAgIBAQUFBQgCAwAAAAAAEQECAwQS',
  'BQYxQVFxEyGBkdEjUlNhwRQiMkJDY7HhYqEksvD/xAAZAQEAAwEBAAAAAAAAAAAAAAAAAgMEAQb/xAAeEQEAAwEBAQEBAQEAAAAAAAAA',
  'AQISEQMxITJBUf/aAAwDAQACEQMRAD8A7VhkchyPNZegWwyOQ5DIthkchyGRbDI5DkMi2GRyHIZFsMjkOQyLYZHIchkWwyOQ5DIthkch',
  'yGRbDI5DkMi2GRyHIZFsMjkOQyLYZHIchkWwyOQ5DIthkchyGRbDI5DkMi2GRyHIZFsMjkOQyLYZHIchkWwyOQ5DIzYZDDLsorYZDDGR',
  'bDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGR',
  'bDIYYyLYZDDGRmwzNhl2UWjDM2GMjRhmbDGRowzNhjI0YZmwxkaMMzYYyNGGZsMZGjDM2GMjRhmbDGRowzNhjI0YZmwxkaMMzYYyNGGZ',
  'sMZGjDM2GMjRhmbDGRowzNhjI0YZmwxkaMMzYYyNGGZsMZGjDM2GMjNhkMMuyj1bDIYYydWwyGGMnVsMhhjJ1bDIYYydWwyGGMnVsMhh',
  'jJ1bDIYYydWwyGGMnVsMhhjJ1bDIYYydWwyGGMnWjPb6d0DLniMm3M4qT3Uj+KfofR2c6VFaV3dmrvPvxVmO6PM6E4z+ntMflXx6/TNL',
  'XhU16TPneOU/9n1RWsV4xWIjyRQOM8zM/Xy5un6eeJjJrY5fjFVPzg8XqHZ21Kzk0rzZf07d/wAJOkASr6Wr8l+eWi1LTW8TW0SpiYUw',
  'SzrevdKrt4rZ8Ff/ACKR3R/PHl6nHs7EdbKXi8dWwyGGdyl1bDIYYydWwyGGMnVsMhhjJ1mwyGGXZcWwyGGMi2GQwxkWwyGGMi2GQwxk',
  'WwyGGMi2GQwxkWwyGGMi2GQwxkWwyGGMi2GQwxkWz7Okav7b1DDgn+GZdvSPfJ8DOi7GY+W1s5fu44r85/0RmOQhe3KzLrIiIiIiFEd0',
  'Qf0ApYgAAAAAOI7SakanUrTSFTLHOI8p8Y+f+TtznO2eN62tl+7ea/OH+hKn1b4zyzlmGQwy7LWthkMMZFsMhhjIthkMMZGfIcjNhluU',
  'WnIcjNhjI05DkZsMZGnIcjNhjI05DkZsMZGnIcjNhjI05DkZsMZGnIcjNhjI05DkZsMZGnIcjNhjI05DkZsMZGnI6XsTliNjaxeNqVt8',
  'pX6nLM9Ls/uxo9Vw5Lysdp4X9/hP+1PwI3r2so3jtZh+igAyMYAAAAAHN9tcsV09fF42yTb5R/s6Q4Ttduxs9T9jSXTXrx7/AObx/SPg',
  'WeUdss8o7Z4/IcjNhmnLU05DkZsMZGnIcjNhjI05DkZsMZGbDIYZdlxbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZDDGRbDIYYyLYZD',
  'DGRbDIYYyLYZDDGRbDIYYyO97K9Zrua9dTYutnHCq/56x+sf78zoT8h/aP2b7f2vsvZ/vc+S4/mzq+z3bnV3MNY28lbx3e3xx/7V74n/',
  'AORm9PCf6qz3p+/jswY621r7VOetmx5a+dLRK9TYzKgGebNiwU558tMdPvXtER/2c51btdr4a2x9Oj22Xu9pMKlfqSrS1vkOxWZ+PR7Q',
  '9Yp0vVmKWidrJH2de9f8p/I/O7Xm1ptaZmZlzM+J/dnZzbWe+bYyTkyXlzaTJm3z8sQ00rmFsMhhk8prYZDDGRbDIYYyLYZDDGRmwyGG',
  'XZR6thkMMZOrYZDIy5seHHOTNkrSkd9rSoGTrZhnNb/aelXTRpzn8S8KPhHf/g8G3Ut22xGxOzk9rHdL90fku5FkeUypt71j4/Q2Gc30',
  '3tLS6x79Ypb8Sse6fWPA9+mSuSkXx2i1ZhxasuJITSY+rK3i3xqwyGGcyl1bDIYYydWwyGGMnVsMhhjJ1bDIYYydWwyGfxjJ1oz4+o9T',
  '1+n4+WezvP8ADjr32PK6t2hpg5YdJZMndOTvrX085OVzZcmbJbJlvN72lzaZ98llPLv7Kj09oj8q+zqnVdnqV/tbccUT+7jr3R6+cny6',
  '+fLrZIyYMlsd48ayjIGiIiI4yzaZnsun6Z2qvSa13qy4/q4/dPxj6fI6zV67sbOHlq9Sz3x+Vc1vd6w/cflhpgz5dfJGTBktjvHjWUVW',
  '8aytr7TH9fr9MvltktyyXtafO0slnK9P7T2hU36Pw9rSPf8AGPp8jodbaw7WP2mvlrkr5x4evkVT5zDTX0rb4+lhkMMjlPq2GQwxk6th',
  'kMMZOrYZDDGTq2GQwxk6zYZmyMubHhpN8t60rHfNpUF2Uet2RlzY8NJvlvWlI75tKg8De7R0q6aVOc/iXhR8IPA2drPtX57GW158H3R6',
  'R4Eoopt7RHx0O/2lpV00ac5/EvCj4R3/AODntraz7d+exltkt4Puj0jwMQTisQz2va30ABJEPr0eobOjZ6+RVnvpPvrPwPkBwiZj47Lp',
  '3XdfbVMv2OXytPun0k9Vn5wel0/rOzpRFJn2uKP5LT3ek+BCaf8AGinv/lnasM+DR6nrb1fsrq/jS3umD62QyviYn9howzNhjLrRhmbD',
  'GRowzNnm9T6xh0omlFkz/cifdHqMuTaIjsvQ2drDq4pyZ8kUrHn4+hynVet5t148LxYO7j429fofBt7ebcyzkz3m0+EeEekGBZWkQy39',
  'Zt+R8AATVAAAAAAaYM+XXyRkwZLUvHjWUZgDo9DtLaFTeo/7lI9/xj6fI9/X2sOzj9pr5K3r5xPd6+R+emmHNlwZIyYclqXjxrKITSF1',
  'faY+v0NhnM6PaO0Km7R/3KR7/jH0+R7uvs4dnHzwZK3r5xPd6+RCa8aK3rb4+lhmbDOZSaMMzYYyNGGZsMZHP7vaGtXXTpzn79/dHwg8',
  'LZ2c21fnsZLXnwfdHpHgYgu4w2va30AB1EAAAAAAAAAAH9rM1mLVmYmJcTHgezodfy4lTbictPvx/FH1PFBx2tpr8d1r7WHZx88GSL1/',
  'Lw9TXkcJgzZMGSMmG80tHjB7uh16t1TcrFZ/Er3T6x4HONFfaJ+ve5H8vkrjpN72itY98zMqIPi2+o6+tijJa8W5Q61rLmxzW/1DPu2+',
  '0njjif3aR3R9TvEr+kVej1PrtskTi0pmtZ905O6Z9PI8OZmZcy5k/gHGW1ptP6AA64AAAAAAAAAAAAABphzZMGSL4b2paPGsozAHv6Pa',
  'G0Km7R/3KfrH0PcwbOLYpzwZK3r+U93r5HCGmHLkwXi+G9qWjxrJzi2vtMfXd8hyOd0uvzCpuUf9ykf5g9vBsYtinPDkrev5T3Di+t4t',
  '8b8hyIYYyk4MAHWEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAC8WXJhvF8V7UtHjEkAD3NPrtoVNur/51/WD2MGxiz05',
  '4ckXr+U9xxZeLLkw3i+K9qWjxiTsStr6zH1AAOKgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA',
  'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAH/9k=',
].join(''), 'base64');

// A one-page PDF with a heading and a few lines in Helvetica.
export function pdf(title, lines) {
  const escape = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);
  const text = [`BT /F1 24 Tf 72 720 Td (${escape(title)}) Tj ET`,
    ...lines.map((line, i) => `BT /F1 12 Tf 72 ${680 - i * 20} Td (${escape(line)}) Tj ET`)].join('\n');
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${Buffer.byteLength(text, 'latin1')} >>\nstream\n${text}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let body = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((object, i) => {
    offsets.push(Buffer.byteLength(body, 'latin1'));
    body += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body, 'latin1');
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, '0')} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}
