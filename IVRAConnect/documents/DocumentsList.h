// DocumentsList: the rows of a folder listing (its folders, then its documents) as a list model,
// and the delegate that paints each row with its parts: a folder's name and its "Delete"; a
// document's symbol, name, notes, owner, date, download button and "Manage" or "Versions".
#pragma once

#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <variant>

#include "service/DocumentRecords.h"

class DocumentsListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using Row = std::variant<DocFolder, DocFile>;

    explicit DocumentsListModel(QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    const Row *row(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
};

class DocumentsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The parts of a row that answer a click.
    enum class Part { none, name, download, manage, remove };

    explicit DocumentsDelegate(QObject *parent = nullptr);

    // Where each part of a row lies within the row's rectangle.
    struct Geometry {
        QRect symbol, name, notes, owner, date, download, manage, remove;
    };
    static Geometry geometry(const QRect &rect, const DocumentsListModel::Row &row, const QFont &font);
    static Part partAt(const QRect &rect, const DocumentsListModel::Row &row, const QFont &font, const QPoint &point);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The pointer left the list: nothing is hovered any more.
    void clearHover();
    Part hoveredPart() const { return m_hoverPart; }

Q_SIGNALS:
    void pressed(const DocumentsListModel::Row &row, DocumentsDelegate::Part part);
    void hoverChanged();

private:
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &text,
                     bool hovered, bool down, const QColor &ink) const;

    QPersistentModelIndex m_hoverIndex;
    Part m_hoverPart = Part::none;
    QPersistentModelIndex m_downIndex;
    Part m_downPart = Part::none;
};
