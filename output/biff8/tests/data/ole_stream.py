# Lists the streams of a compound file and copies its "Workbook" stream to a file.
import sys
import olefile

ole = olefile.OleFileIO(sys.argv[1])
for entry in sorted(ole.listdir()):
    print('/'.join(entry))
with open(sys.argv[2], 'wb') as out:
    out.write(ole.openstream('Workbook').read())
