# Writes OUT: the JSON object in IN with a first member that tells the operator
# what the file is (the service ignores members it does not know).
file(READ ${IN} json)
string(REGEX REPLACE "^{\n" "{\n  \"//\": \"brickvolley-service reads this file at start (systemctl restart brickvolley-service after an edit). Defaults: /usr/share/brickvolley-service/service.json; every member: /usr/share/doc/brickvolley-service/service.md\",\n" json "${json}")
file(WRITE ${OUT} "${json}")
