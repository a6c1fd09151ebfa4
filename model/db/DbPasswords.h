#pragma once
// The passwords of the game's four kinds of database, settings of the installation. They start
// empty and are set once when the program starts; every open of a database of that kind uses
// ";PWD=" and its password. They are never logged or shown.
#include <string>

struct CDbPasswords {
    std::string m_rules;     // the rules database "Global.mdb"
    std::string m_scenario;  // scenario databases
    std::string m_gameInfo;  // the game-information database of a saved game
    std::string m_colony;    // colony databases
};

// The program's one set of database passwords.
CDbPasswords& DbPasswords();
