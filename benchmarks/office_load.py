# Times LibreOffice loading a file apart from its start-up: one headless office, started once,
# loads the file twice through UNO (first and second load, each document closed again) and the
# times of the loads alone are printed as one JSON line: {"first": ms, "second": ms}.
#   /usr/bin/python3 office_load.py <file>      (needs LibreOffice and its Python bridge)
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
    while True:
        try:
            return resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def main(path):
    profile = tempfile.mkdtemp(prefix='office-load-')
    pipe = 'ivra-office-load-%d' % os.getpid()
    office = subprocess.Popen(
        ['soffice', '--headless', '--invisible', '--norestore', '--nologo', '--nodefault',
         '-env:UserInstallation=' + uno.systemPathToFileUrl(profile), '--accept=pipe,name=%s;urp;' % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        context = connect(pipe, time.monotonic() + 180)
        desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
        hidden = PropertyValue()
        hidden.Name = 'Hidden'
        hidden.Value = True
        url = uno.systemPathToFileUrl(os.path.abspath(path))
        times = []
        for _ in range(2):
            started = time.perf_counter()
            document = desktop.loadComponentFromURL(url, '_blank', 0, (hidden,))
            times.append((time.perf_counter() - started) * 1000)
            document.close(True)
        print(json.dumps({'first': times[0], 'second': times[1]}), flush=True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge drops as the office quits
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    main(sys.argv[1])
