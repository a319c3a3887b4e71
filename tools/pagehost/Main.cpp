// virela-page-host holds the real plug-in for tests that bring their own browser. See README.md.

#include <iostream>
#include <string>

#include "tools/pagehost/Session.h"

int main() {
    std::ios::sync_with_stdio(false);
    virela::pagehost::Session session(std::cout);
    for (std::string line; std::getline(std::cin, line);) session.handleLine(line);
}
