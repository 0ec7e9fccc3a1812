// The downloads location: the release record "latest.json" that the client's update checker
// reads. The stand-in publishes one release, by default the client's own version, so a check
// says the client is up to date; --release=<version> publishes another one.
export const downloadsPath = '/downloads/desktop';

export function releaseRecord(version) {
  const installer = (file) => ({
    url: `https://www.ivra.example.com${downloadsPath}/${file}`,
    size: 104_857_600,
    sha256: '0'.repeat(64),
  });
  return {
    version,
    releasedAt: '2030-01-15T09:00:00Z',
    mac: installer(`IVRA-Connect-${version}.dmg`),
    windows: installer(`IVRA-Connect-${version}.msi`),
  };
}

export function registerDownloads(app, { releaseVersion = '1.0.0' } = {}) {
  app.get(`${downloadsPath}/latest.json`, (req, res) => {
    res.set('Cache-Control', 'no-cache');
    res.json(releaseRecord(releaseVersion));
  });
}
