#!/bin/sh
# The content check refuses a cars.json and a worlds.json with a fault and names the place:
#   refuses_broken_tables.sh LEVEL_CHECK FOLDER
check="$1"
folder="$2"
out=$("$check" "$folder/cars.json" "$folder/worlds.json")
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; exit 1; }
for fault in "cars.json: cars[3].engine.torque_scale: must be a number from 0.2 to 4" \
             "worlds.json: worlds[2].stars_needed: must be at least the stars of the world before"; do
    echo "$out" | grep -qF "$fault" || { echo "FAIL: not reported: $fault"; exit 1; }
done
