// The few web pages that the client opens in the browser: the site's front page, registration,
// password reset and the download page. The stand-in only says where the real page would be.
const pages = {
  '/': ['IVRA', 'Create an organization or accept an invitation here, then return to IVRA Connect.'],
  '/register': ['Create an account', 'Accounts are made on the IVRA website. The stand-in server has demo accounts only.'],
  '/forgot-password': ['Reset your password', 'Password resets happen on the IVRA website. The stand-in server keeps its demo passwords.'],
  '/download': ['Download IVRA Connect', 'Installers are published on the IVRA website. The stand-in server has none to offer.'],
};

function escape(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

export function registerWeb(app) {
  for (const [path, [title, text]] of Object.entries(pages)) {
    app.get(path, (req, res) => {
      res.type('html').send(`<!doctype html><html><head><meta charset="utf-8"><title>${escape(title)}</title></head>`
        + `<body style="font-family: sans-serif; max-width: 36em; margin: 4em auto"><h1>${escape(title)}</h1>`
        + `<p>${escape(text)}</p></body></html>`);
    });
  }
}
