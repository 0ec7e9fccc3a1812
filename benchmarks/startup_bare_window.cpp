// The reference of bench_startup: a bare Qt window that says "painted" on standard error at its
// first paint.
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_painted)
            return;
        m_painted = true;
        std::fputs("painted\n", stderr);
        std::fflush(stderr);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
