/*
 * Turns row insertions, removals and resets into countChanged; moves and dataChanged leave the
 * count as it was.
 */
#include "keyed_list_model.h"

CountedListModel::CountedListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CountedListModel::countChanged);
}
