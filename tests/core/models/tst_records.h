#pragma once

#include <QObject>

// Msg, Conv, Person, CallEntry and StatusGroup read from service JSON. The fixtures live in the .cpp: moc misreads raw
// strings that hold "//" or "\"", so it only sees this declaration.
class RecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void msgNumbers_data();
    void msgNumbers();
    void msgDefaults();
    void msgCreatedAt_data();
    void msgCreatedAt();
    void msgFlags_data();
    void msgFlags();
    void msgTexts();
    void msgGetters_data();
    void msgGetters();
    void reactions_data();
    void reactions();
    void msgList();
    void convGroup_data();
    void convGroup();
    void convDirect_data();
    void convDirect();
    void convFields();
    void convTitle_data();
    void convTitle();
    void convPreview_data();
    void convPreview();
    void convList();
    void person_data();
    void person();
    void personFields();
    void callEntry_data();
    void callEntry();
    void callEntryFields();
    void statusGroups_data();
    void statusGroups();
    void readersAgree();
};
