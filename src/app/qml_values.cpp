#include "qml_values.h"

using namespace Qt::Literals::StringLiterals;

namespace QmlValues {

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

QVariant text(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant object(const std::optional<QJsonObject> &value)
{
    return value ? QVariant(value->toVariantMap()) : QVariant();
}

QVariant objects(const QList<QJsonObject> &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QJsonObject &o : list)
        out.append(o.toVariantMap());
    return out;
}

static QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : null();
}

QVariantMap person(const Person &p)
{
    return {
        {u"id"_s, p.id},
        {u"displayName"_s, p.displayName},
        {u"username"_s, optionalText(p.username)},
        {u"phone"_s, optionalText(p.phone)},
        {u"avatar"_s, optionalText(p.avatar)},
        {u"online"_s, p.online},
        {u"verified"_s, p.verified},
    };
}

QVariant people(const QList<Person> &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const Person &p : list)
        out.append(person(p));
    return out;
}

} // namespace QmlValues
