/*
 * Reads and writes a person as a JSON object with an id and a name, both required when reading,
 * and hashes the same two fields that equality compares, so equal people get equal hashes.
 */
#include "viewkit/SuitePerson.h"

SuitePerson SuitePerson::fromJson(const JsonObject &json)
{
    return {json.required<QString>("id"), json.required<QString>("name")};
}

QJsonObject SuitePerson::toJson() const
{
    return JsonWriter().set("id", id).set("name", name).object();
}

size_t qHash(const SuitePerson &person, size_t seed) noexcept
{
    return hashFields(seed, person.id, person.name);
}
