[playlist]
File1=C:\Music\a.mp3
Title1=My File
Length1=200
File2=b.mp3
NumberOfEntries=2
Version=2
