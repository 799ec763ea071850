#pragma once
// The RDAP data that ships inside the program (res/rdap/): IANA's bootstrap file and the table
// of servers for the TLDs it lacks. The first registry check copies them into the install
// folder, where the user may edit the table and a refresh replaces the bootstrap file.

extern const char* const kShippedRdapBootstrap;
extern const char* const kShippedRdapServers;
